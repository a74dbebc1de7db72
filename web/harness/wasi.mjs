// The page's system interface (web/page/wasi.js) against a program's memory as a C library
// leaves it: pieces of buffers to read into or write from, and structures to fill.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Exit, terminalStreams } from "../page/wasi.js";

const PIECES = 0x100; // where the { buf, buf_len } pairs go
const RESULT = 0x80;
const encoder = new TextEncoder();

// A program's memory with `input` to read, and what it wrote.
function program(input = "") {
  const memory = new WebAssembly.Memory({ initial: 1 });
  let left = encoder.encode(input);
  const written = [];
  const read = (size) => {
    const data = left.slice(0, size);
    left = left.subarray(data.length);
    return data;
  };
  const streams = terminalStreams(() => memory, read, (bytes) => written.push(bytes));
  const view = new DataView(memory.buffer);
  const pieces = (list) => list.forEach(([at, size], i) => {
    view.setUint32(PIECES + 8 * i, at, true);
    view.setUint32(PIECES + 8 * i + 4, size, true);
  });
  const text = (at, size) => new TextDecoder().decode(new Uint8Array(memory.buffer, at, size));
  return { streams, view, pieces, text, written, memory };
}

test("a read fills the pieces in turn, and stops at one it cannot fill", () => {
  for (const [input, sizes, count, filled] of [
    ["abcdef", [4, 4], 6, ["abcd", "ef\0\0"]],
    ["abcd", [2, 2, 8], 4, ["ab", "cd", "\0".repeat(8)]],
    ["", [4], 0, ["\0\0\0\0"]],
  ]) {
    const { streams, view, pieces, text } = program(input);
    const list = sizes.map((size, i) => [0x1000 + 0x100 * i, size]);
    pieces(list);
    assert.equal(streams.fd_read(0, PIECES, list.length, RESULT), 0);
    assert.equal(view.getUint32(RESULT, true), count, input);
    assert.deepEqual(list.map(([at, size]) => text(at, size)), filled, input);
  }
});

test("a write of several pieces is one write of them all, in order", () => {
  const { streams, view, pieces, written, memory } = program();
  new Uint8Array(memory.buffer).set(encoder.encode("Hello, world\n"), 0x1000);
  pieces([[0x1007, 6], [0x1000, 0], [0x1005, 2], [0x1000, 5]]);
  assert.equal(streams.fd_write(1, PIECES, 4, RESULT), 0);
  assert.equal(view.getUint32(RESULT, true), 13);
  assert.deepEqual(written.map((bytes) => new TextDecoder().decode(bytes)), ["world\n, Hello"]);
  assert.equal(streams.fd_write(2, PIECES, 0, RESULT), 0, "nothing to write");
  assert.equal(written.length, 1, "and nothing written");
});

test("each stream is a terminal, which the C library tells by its lack of seeking", () => {
  const { streams, view } = program();
  for (const [fd, rights] of [[0, 1n << 1n], [1, 1n << 6n], [2, 1n << 6n]]) {
    view.setUint32(RESULT, 0xffffffff);
    assert.equal(streams.fd_fdstat_get(fd, RESULT), 0);
    assert.deepEqual([view.getUint8(RESULT), view.getUint16(RESULT + 2, true),
                      view.getBigUint64(RESULT + 8, true), view.getBigUint64(RESULT + 16, true)],
                     [2, 0, rights, 0n], `descriptor ${fd}`);
    assert.equal(streams.fd_filestat_get(fd, RESULT), 0);
    assert.equal(view.getUint8(RESULT + 16), 2, `descriptor ${fd}'s file type`);
    assert.equal(streams.fd_seek(fd, 0n, 0, RESULT), 70);
  }
});

test("a descriptor that is not there, or not for that, is refused", () => {
  const { streams, written } = program("typed");
  for (const [what, call] of [
    ["a read of standard output", () => streams.fd_read(1, PIECES, 0, RESULT)],
    ["a write to standard input", () => streams.fd_write(0, PIECES, 0, RESULT)],
    ["a fourth descriptor", () => streams.fd_fdstat_get(3, RESULT)],
    ["a negative one", () => streams.fd_seek(-1, 0n, 0, RESULT)],
  ])
    assert.equal(call(), 8, what);
  assert.equal(streams.fd_close(1), 0);
  assert.equal(streams.fd_close(1), 8, "closed twice");
  assert.equal(streams.fd_write(1, PIECES, 0, RESULT), 8, "a write once closed");
  assert.equal(streams.fd_fdstat_get(1, RESULT), 8, "its state once closed");
  assert.deepEqual(written, []);
});

test("the exit unwinds the program with its status, and a wait for a stream is refused", () => {
  const { streams } = program();
  assert.throws(() => streams.proc_exit(3), (thrown) => thrown instanceof Exit && thrown.code === 3);
  assert.equal(streams.poll_oneoff(0, 0, 1, RESULT), 58);
});
