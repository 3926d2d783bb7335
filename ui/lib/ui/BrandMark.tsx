import "./BrandMark.css";

/** The product's mark: a core with a small body on an orbit (the orbit turns when animated). */
export function BrandMark({ size = 20, animated = true }: { size?: number; animated?: boolean }) {
  return (
    <svg
      className={animated ? "brand-mark is-animated" : "brand-mark"}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      aria-hidden="true"
      focusable="false"
    >
      <circle className="brand-mark-core" cx="12" cy="12" r="4" />
      <g className="brand-mark-orbit">
        <ellipse cx="12" cy="12" rx="10" ry="5" transform="rotate(-28 12 12)" fill="none" strokeWidth="1.5" />
        <circle className="brand-mark-moon" cx="20.4" cy="7.2" r="1.8" />
      </g>
    </svg>
  );
}
