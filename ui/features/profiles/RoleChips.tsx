import type { CSSProperties } from "react";
import type { Role } from "../../lib/records";

function chipStyle(role: Role, dotFallback: string): { chip: CSSProperties; dot: CSSProperties } {
  const colour = role.colorHex;
  return {
    chip: colour ? { color: colour, borderColor: `color-mix(in srgb, ${colour} 40%, transparent)` } : {},
    dot: { background: colour ?? dotFallback },
  };
}

/** Roles as chips with a dot in the role's colour; coloured roles also take it for text and border. */
export function RoleChips({ roles, dotFallback }: { roles: readonly Role[]; dotFallback: string }) {
  return (
    <ul className="role-chips">
      {roles.map((role) => {
        const style = chipStyle(role, dotFallback);
        return (
          <li key={role.id} className="role-chip" style={style.chip}>
            <span className="role-chip-dot" style={style.dot} aria-hidden="true" />
            {role.name}
          </li>
        );
      })}
    </ul>
  );
}
