// The system interface that the programs import (WASI preview 1), as much of it as they use:
// the three standard streams, all on the terminal, and the exit. A program has no files,
// arguments, environment or clock here: another descriptor, or a wait, is refused as a
// system without them would refuse it.
const SUCCESS = 0;
const BAD_DESCRIPTOR = 8;
const NOT_SUPPORTED = 58;
const NOT_SEEKABLE = 70;
const CHARACTER_DEVICE = 2;
const RIGHT_TO_READ = 1n << 1n;
const RIGHT_TO_WRITE = 1n << 6n;
const FDSTAT_SIZE = 24;
const FILESTAT_SIZE = 64;

// What proc_exit throws, to unwind the program at once.
export class Exit {
  constructor(code) {
    this.code = code;
  }
}

// The imports of `memory()`'s program. `read(size)` gives at most `size` bytes of standard
// input, none at its end; `write(bytes)` takes what the program writes on standard output or
// error, in bytes of its own.
export function terminalStreams(memory, read, write) {
  const rights = [RIGHT_TO_READ, RIGHT_TO_WRITE, RIGHT_TO_WRITE]; // 0n once closed
  const open = (fd) => (rights[fd] ?? 0n) !== 0n;
  const view = () => new DataView(memory().buffer);
  const bytes = (at, size) => new Uint8Array(memory().buffer, at, size);
  // An array of { buf, buf_len } pairs, as the program gives it.
  const pieces = (at, count) => {
    const found = view();
    return Array.from({ length: count }, (_, i) => bytes(found.getUint32(at + 8 * i, true),
                                                         found.getUint32(at + 8 * i + 4, true)));
  };
  return {
    fd_read(fd, iovs, count, readAt) {
      if (rights[fd] !== RIGHT_TO_READ) return BAD_DESCRIPTOR;
      let total = 0;
      for (const piece of pieces(iovs, count)) {
        const data = read(piece.length);
        piece.set(data);
        total += data.length;
        if (data.length < piece.length) break;
      }
      view().setUint32(readAt, total, true);
      return SUCCESS;
    },
    fd_write(fd, iovs, count, writtenAt) {
      if (rights[fd] !== RIGHT_TO_WRITE) return BAD_DESCRIPTOR;
      const given = pieces(iovs, count);
      const data = new Uint8Array(given.reduce((sum, piece) => sum + piece.length, 0));
      let total = 0;
      for (const piece of given) {
        data.set(piece, total);
        total += piece.length;
      }
      if (total > 0) write(data);
      view().setUint32(writtenAt, total, true);
      return SUCCESS;
    },
    // A terminal, neither seekable nor tellable, which is how the C library tells one.
    fd_fdstat_get(fd, at) {
      if (!open(fd)) return BAD_DESCRIPTOR;
      bytes(at, FDSTAT_SIZE).fill(0);
      view().setUint8(at, CHARACTER_DEVICE);
      view().setBigUint64(at + 8, rights[fd], true);
      return SUCCESS;
    },
    fd_filestat_get(fd, at) {
      if (!open(fd)) return BAD_DESCRIPTOR;
      bytes(at, FILESTAT_SIZE).fill(0);
      view().setUint8(at + 16, CHARACTER_DEVICE);
      return SUCCESS;
    },
    fd_seek(fd) {
      return open(fd) ? NOT_SEEKABLE : BAD_DESCRIPTOR;
    },
    fd_close(fd) {
      if (!open(fd)) return BAD_DESCRIPTOR;
      rights[fd] = 0n;
      return SUCCESS;
    },
    // Only ever asked for a stream left non-blocking, which these never are.
    poll_oneoff() {
      return NOT_SUPPORTED;
    },
    proc_exit(code) {
      throw new Exit(code);
    },
  };
}
