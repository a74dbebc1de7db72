// A screenshot's pixels, as the engines write them: PNG of 8-bit RGB or RGBA, not interlaced.
import { inflateSync } from "node:zlib";

// { width, height, pixel(x, y) } with pixel() an [r, g, b] array.
export function readPng(bytes) {
  let at = 8; // the signature
  let header = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlaced: body[12] };
    else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const { width, height, depth, colour, interlaced } = header;
  if (depth !== 8 || ![2, 6].includes(colour) || interlaced) throw new Error(`a PNG of a kind not read here (${depth}, ${colour})`);
  const size = colour === 6 ? 4 : 3;
  const stride = width * size;
  const raw = inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= size ? pixels[y * stride + x - size] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= size && y > 0 ? pixels[(y - 1) * stride + x - size] : 0;
      pixels[y * stride + x] = line[x] + [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray(y * stride + x * size, y * stride + x * size + 3)] };
}

function paeth(left, up, corner) {
  const p = left + up - corner;
  const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
  return a <= b && a <= c ? left : b <= c ? up : corner;
}
