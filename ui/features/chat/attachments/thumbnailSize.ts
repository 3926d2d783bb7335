const MAX_WIDTH = 320;
const MAX_HEIGHT = 240;

/**
 * The box a picture's thumbnail takes in the timeline, known before the picture arrives so the
 * rows below do not move when it loads. Without a size the box is a fixed square.
 */
export function thumbnailSize(width?: number, height?: number): { width: number; height: number } {
  if (!width || !height || width <= 0 || height <= 0) return { width: 160, height: 160 };
  const scale = Math.min(1, MAX_WIDTH / width, MAX_HEIGHT / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}
