// What a program writes, on its way into the terminal.
//
// The terminal takes writes at once and renders them later, in slices of its own; a
// program that wrote faster than that would fill the page's memory until the terminal threw
// data away. So past a high mark of what is still to be rendered (screen.js) the program
// waits until the terminal is down to a low one.
const HIGH = 256 * 1024;
const LOW = 32 * 1024;

// Up to this much output is kept whole for the page's test; past it only the count and the
// CRC-32 are, so that what the page holds stays bounded.
const KEPT = 8 * 1024 * 1024;

const CRC_TABLE = new Int32Array(256).map((_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  return crc;
});

// The count of bytes shown, their CRC-32 (as zlib's) and, while they are few, the bytes.
export class Record {
  constructor() {
    this.count = 0;
    this.crc = ~0;
    this.chunks = [];
  }

  add(bytes) {
    let crc = this.crc;
    for (let i = 0; i < bytes.length; ++i) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    this.crc = crc;
    this.count += bytes.length;
    if (this.count <= KEPT) this.chunks.push(bytes);
    else this.chunks = null;
  }

  digest() {
    return { count: this.count, crc32: ~this.crc >>> 0 };
  }

  // Every byte written, or null once there were more than are kept.
  bytes() {
    if (this.chunks === null) return null;
    const all = new Uint8Array(this.count);
    let at = 0;
    for (const chunk of this.chunks) {
      all.set(chunk, at);
      at += chunk.length;
    }
    return all;
  }
}

export class TerminalOutput {
  // `firstWritten()`, called once the first bytes are on their way to the screen.
  constructor(screen, record, firstWritten = null) {
    this.screen = screen;
    this.record = record;
    this.firstWritten = firstWritten;
  }

  // The record takes the bytes once the terminal has them on screen: a write that it threw
  // away would be missing there.
  write(bytes) {
    this.screen.write(bytes, () => this.record.add(bytes));
    this.firstWritten?.();
    this.firstWritten = null;
  }

  // A promise to wait on while the terminal is behind, or null.
  behind() {
    return this.screen.behind(HIGH, LOW);
  }
}
