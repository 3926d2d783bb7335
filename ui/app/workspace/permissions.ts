/** Whether a permission list from the service names a permission; a missing list names none. */
export function hasPermissionName(list: readonly string[] | null | undefined, name: string): boolean {
  return Array.isArray(list) && list.includes(name);
}
