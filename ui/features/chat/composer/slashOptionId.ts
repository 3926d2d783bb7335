/** The id of one option of the slash command list, for the text area's active descendant. */
export function slashOptionId(listId: string, index: number): string {
  return `${listId}-option-${index}`;
}
