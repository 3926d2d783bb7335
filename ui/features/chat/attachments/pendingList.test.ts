import { describe, expect, it } from "vitest";
import { addFiles, attachmentContentType, rejectionText, type PendingAttachment } from "./pendingList";

const file = (name: string, size: number, type = "") => new File([new Uint8Array(Math.min(size, 4))], name, { type });
// File sizes come from their contents; a test file claims any size without allocating it.
const sized = (name: string, size: number) => {
  const f = file(name, size);
  Object.defineProperty(f, "size", { value: size });
  return f;
};
const entry = (f: File): PendingAttachment => ({
  id: f.name,
  file: f,
  previewUrl: null,
  objectKey: null,
  publicUrl: null,
  status: "pending",
  error: null,
  progress: null,
});
const pending = (n: number) => Array.from({ length: n }, (_, i) => entry(sized(`p${i}`, 1)));

describe("adding files", () => {
  it.each([
    { name: "seven files on an empty list", before: 0, files: Array.from({ length: 7 }, (_, i) => sized(`f${i}`, 10)), added: 5, rejected: 2 },
    { name: "three more with three pending", before: 3, files: [sized("a", 1), sized("b", 1), sized("c", 1)], added: 2, rejected: 1 },
    { name: "exactly 25 MiB", before: 0, files: [sized("big", 26_214_400)], added: 1, rejected: 0 },
    { name: "one byte over 25 MiB", before: 0, files: [sized("big", 26_214_401)], added: 0, rejected: 1 },
    { name: "an empty file", before: 0, files: [sized("empty", 0)], added: 0, rejected: 1 },
    { name: "a blank name", before: 0, files: [sized("  ", 3)], added: 0, rejected: 1 },
    { name: "the same file twice", before: 0, files: [sized("same", 3), sized("same", 3)], added: 2, rejected: 0 },
  ])("$name", ({ before, files, added, rejected }) => {
    const result = addFiles(pending(before), files, entry);
    expect(result.list).toHaveLength(before + added);
    expect(result.rejected).toBe(rejected);
  });

  it("says how many files were turned away", () => {
    expect(rejectionText(1)).toBe("Bir dosya eklenemedi. Dosya başına sınır 25 MB.");
    expect(rejectionText(2)).toBe("2 dosya eklenemedi. Dosya başına sınır 25 MB.");
  });
});

describe("content types", () => {
  it.each([
    ["REPORT.PDF", "", "application/pdf"],
    ["photo.JpEg", "", "image/jpeg"],
    ["anim.gif", "", "image/gif"],
    ["notes", "", "application/octet-stream"],
    ["archive.tar.gz", "", "application/octet-stream"],
    ["x.pdf", "text/plain", "text/plain"],
  ])("%s (%s) goes as %s", (name, type, expected) => {
    expect(attachmentContentType({ name, type })).toBe(expected);
  });
});
