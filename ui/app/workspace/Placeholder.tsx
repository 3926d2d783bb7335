import type { ReactNode } from "react";
import { BrandMark } from "../../lib/ui/BrandMark";
import "./Placeholder.css";

/** Holds a column's place until the panel that belongs there is part of the app. */
export function Placeholder({ kicker, title, body, children }: { kicker?: string; title: string; body?: string; children?: ReactNode }) {
  return (
    <section className="panel-placeholder" aria-label={title}>
      <BrandMark size={28} animated={false} />
      {kicker && <p className="kicker">{kicker}</p>}
      <h2>{title}</h2>
      {body && <p className="panel-placeholder-body">{body}</p>}
      {children}
    </section>
  );
}
