// The page's module under node: what each call answers at its limits, apart
// from any page. The tables themselves are compared with the program's by the
// browser test; here the module's own rules are checked.
//
//     node --test tests/web/module_test.js   (ORVANTIX_SITE=build/web/site)
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const zlib = require("node:zlib");
const path = require("node:path");
const test = require("node:test");

const site = path.resolve(process.env.ORVANTIX_SITE || "build/web/site");
const samples = path.resolve(process.env.ORVANTIX_SAMPLES || path.join(__dirname, "..", "..", "samples"));
const createModule = require(path.join(site, "orvantix.js"));

// A 24-bit bitmap of width x height whose pixels come from colourAt(x, y) as
// [red, green, blue], y = 0 at the top; rows stored bottom first with their fill.
function bitmap(width, height, colourAt) {
  const rowSize = Math.ceil((width * 3) / 4) * 4;
  const bytes = new Uint8Array(54 + rowSize * height);
  const view = new DataView(bytes.buffer);
  bytes.set([0x42, 0x4d]);
  view.setUint32(2, bytes.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  for (let y = 0; y < height; ++y) {
    const row = 54 + (height - 1 - y) * rowSize;
    for (let x = 0; x < width; ++x) {
      const [red, green, blue] = colourAt(x, y);
      bytes.set([blue, green, red], row + x * 3);
    }
  }
  return bytes;
}

let core;
test.before(async () => {
  const m = await createModule();
  const encoder = new TextEncoder();
  const put = (bytes) => {
    const p = m._malloc(Math.max(bytes.length, 1));
    m.HEAPU8.set(bytes, p);
    return p;
  };
  const take = (r) => {
    const text = m._orvantix_result_text(r);
    const pixels = m._orvantix_result_pixels(r);
    const result = {
      done: m._orvantix_result_done(r) === 1,
      message: m.UTF8ToString(m._orvantix_result_message(r)),
      note: m.UTF8ToString(m._orvantix_result_note(r)),
      fileName: m.UTF8ToString(m._orvantix_result_file_name(r)),
      text: Buffer.from(m.HEAPU8.slice(text, text + m._orvantix_result_text_size(r))).toString("latin1"),
      byteCount: m._orvantix_result_byte_count(r),
      programBytes: m._orvantix_result_program_bytes(r),
      format: m._orvantix_result_format(r),
      width: m._orvantix_result_width(r),
      height: m._orvantix_result_height(r),
      depth: m._orvantix_result_depth(r),
      pixels: Array.from(m.HEAPU8.slice(pixels, pixels + m._orvantix_result_pixels_size(r))),
    };
    m._orvantix_result_free(r);
    return result;
  };
  core = {
    convert(bytes, name, format, stamp, anyPicture = 0, labelName = "", fit = 0, dither = 0) {
      const p = put(bytes), n = put(encoder.encode(name + "\0")), s = put(encoder.encode(stamp + "\0"));
      const l = put(encoder.encode(labelName + "\0"));
      const result = take(m._orvantix_convert(p, bytes.length, n, format, s, anyPicture, l, fit, dither));
      [p, n, s, l].forEach((q) => m._free(q));
      return result;
    },
    checkLabelName(labelName) {
      const l = put(encoder.encode(labelName + "\0"));
      const result = take(m._orvantix_check_label_name(l));
      m._free(l);
      return result;
    },
    checkTable(bytes, name) {
      const p = put(bytes), n = put(encoder.encode(name + "\0"));
      const result = take(m._orvantix_check_table(p, bytes.length, n));
      [p, n].forEach((q) => m._free(q));
      return result;
    },
    decodeTable(bytes) {
      const p = put(bytes);
      const result = take(m._orvantix_decode_table(p, bytes.length));
      m._free(p);
      return result;
    },
    readPicture(bytes, anyPicture = 0, fit = 0) {
      const p = put(bytes);
      const result = take(m._orvantix_read_picture(p, bytes.length, anyPicture, fit));
      m._free(p);
      return result;
    },
  };
});

// The module travels inside its loader, so the page needs no request a file://
// page cannot make; the two together stay within the page's size budget.
test("the loader carries the module and stays within 200 KB", () => {
  assert.equal(fs.existsSync(path.join(site, "orvantix.wasm")), false);
  const loader = fs.readFileSync(path.join(site, "orvantix.js"), "latin1");
  assert.ok(loader.includes("data:application/octet-stream;base64,AGFzbQ"), "no module inside the loader");
  assert.ok(loader.length <= 200 * 1000, `the loader is ${loader.length} bytes`);
});

const stamp = "2024-02-29T23:59:59";
const logo = () => new Uint8Array(fs.readFileSync(path.join(samples, "logo.bmp")));

test("the two-pixel logo in each format: name, data line and count", () => {
  for (const [format, fileName, dataLine, count] of [
    [1, "logo.bmp_16.txt", "data 63488%, 65535%", 6],
    [2, "logo.bmp.txt", "data 248, 0, 255, 255", 6],
    [3, "logo.bmp_RLE.txt", "data 248, 0, 0, 255, 255, 0", 8],
  ]) {
    const result = core.convert(logo(), "logo.bmp", format, stamp);
    assert.equal(result.done, true);
    assert.equal(result.message, "");
    assert.equal(result.fileName, fileName);
    assert.equal(result.byteCount, count);
    assert.ok(result.text.includes("\r\ndata 2, 1\r\n" + dataLine + "\r\n'End of Bitmap\r\n"), result.text);
    assert.deepEqual([result.width, result.height, result.depth], [2, 1, 24]);
    // Red, then white, as the display shows them.
    assert.deepEqual(result.pixels, [255, 0, 0, 255, 255, 255, 255, 255]);
  }
});

test("a label name heads the table and its labels, filled with blanks; a bad one is refused", () => {
  const big = bitmap(40, 30, (x, y) => [x * 6, y * 8, 90]);
  const named = core.convert(big, "big.bmp", 3, stamp, 0, "logo");
  assert.equal(named.done, true, named.message);
  assert.ok(named.text.includes("\r\nlogo:"), named.text.slice(0, 300));
  assert.ok(named.text.includes("\r\nlogo_1:"));
  assert.equal(named.text.includes("\0"), false);
  assert.equal(named.text.includes("bildname"), false);
  // None, empty, is the table of the menu.
  assert.deepEqual(core.convert(big, "big.bmp", 3, stamp, 0, "").text, core.convert(big, "big.bmp", 3, stamp).text);
  assert.ok(core.convert(big, "big.bmp", 3, stamp).text.includes("\0"));
  for (const [bad, start] of [["2logo", "the name '2logo' does not begin with a letter"],
    ["logo_2", "the name 'logo_2' ends in _ and a number"], ["a_very_long_name_x", "the name 'a_very_long_name_x' is 18"]]) {
    const refused = core.convert(big, "big.bmp", 1, stamp, 0, bad);
    assert.equal(refused.done, false);
    assert.equal(refused.text, "");
    assert.ok(refused.message.startsWith(start), refused.message);
    assert.equal(core.checkLabelName(bad).message, refused.message);
    assert.equal(core.checkLabelName(bad).done, false);
  }
  assert.deepEqual([core.checkLabelName("logo").done, core.checkLabelName("logo").message], [true, ""]);
});

// Beside the byte count, the program memory: a byte more for a data line
// that ends on an odd byte, as three triples do.
test("the program memory of each format's table", () => {
  const four = bitmap(4, 1, (x) => (x === 2 ? [0, 0, 255] : [255, 0, 0]));
  for (const [picture, format, count, memory] of [
    [logo(), 1, 6, 6], [logo(), 2, 6, 6], [logo(), 3, 8, 8],
    [four, 1, 10, 10], [four, 3, 11, 12],
  ]) {
    const result = core.convert(picture, "p.bmp", format, stamp);
    assert.deepEqual([result.byteCount, result.programBytes], [count, memory], `format ${format}`);
    const decoded = core.decodeTable(new TextEncoder().encode(result.text));
    assert.equal(decoded.programBytes, memory);
  }
});

test("fit takes a picture larger than the display at its fitted size; one that fits is unchanged", () => {
  const wide = bitmap(1000, 40, (x, y) => [x % 256, y * 6, 128]);
  assert.equal(core.readPicture(wide).done, false);
  const read = core.readPicture(wide, 0, 1);
  assert.equal(read.done, true, read.message);
  assert.deepEqual([read.width, read.height], [176, 7]);
  const fitted = core.convert(wide, "wide.bmp", 1, stamp, 0, "", 1);
  assert.equal(fitted.done, true, fitted.message);
  assert.deepEqual([fitted.width, fitted.height, fitted.pixels.length], [176, 7, 176 * 7 * 4]);
  assert.ok(fitted.text.includes("\r\ndata 176, 7\r\n"));
  const small = bitmap(40, 30, (x, y) => [x * 6, y * 8, 90]);
  for (const format of [1, 2, 3])
    assert.equal(core.convert(small, "small.bmp", format, stamp, 0, "", 1).text, core.convert(small, "small.bmp", format, stamp).text);
});

test("dither changes a gradient's table, the same every time; without it the table is as before", () => {
  const ramp = bitmap(64, 8, (x) => [x, x, x]);
  const plain = core.convert(ramp, "ramp.bmp", 1, stamp);
  const dithered = core.convert(ramp, "ramp.bmp", 1, stamp, 0, "", 0, 1);
  assert.equal(dithered.done, true, dithered.message);
  assert.notEqual(dithered.text, plain.text);
  assert.equal(core.convert(ramp, "ramp.bmp", 1, stamp, 0, "", 0, 1).text, dithered.text);
  assert.equal(core.convert(ramp, "ramp.bmp", 1, stamp, 0, "", 0, 0).text, plain.text);
});

test("the label stamp is the one given, in every label", () => {
  const picture = bitmap(176, 132, (x, y) => [x, y, (x * y) % 256]);
  const result = core.convert(picture, "p.bmp", 1, stamp);
  const labels = result.text.split("\r\n").filter((line) => line.includes("'Longdatareadhelper"));
  assert.equal(labels.length, 7);
  labels.forEach((line, i) => assert.ok(line.startsWith(`02292024235959${i + 1}:\0`), JSON.stringify(line)));
});

test("a stamp that is not a real date and time is refused with the form it takes", () => {
  for (const bad of ["", "2024-02-30T00:00:00", "2023-02-29T12:00:00", "2024-13-01T00:00:00",
    "2024-01-01T24:00:00", "2024-01-01T00:60:00", "2024-01-01 00:00:00", "2024-1-01T00:00:00",
    "2024-01-01T00:00:00Z"]) {
    const result = core.convert(logo(), "logo.bmp", 1, bad);
    assert.equal(result.done, false, bad);
    assert.equal(result.message, "The label stamp must be a date and time as YYYY-MM-DDTHH:MM:SS", bad);
    assert.equal(result.text, "");
  }
  assert.equal(core.convert(logo(), "logo.bmp", 1, "0000-01-01T00:00:00").done, true);
});

test("only formats 1 to 3 make a table", () => {
  for (const format of [0, 4, 8, -1]) {
    const result = core.convert(logo(), "logo.bmp", format, stamp);
    assert.equal(result.done, false);
    assert.equal(result.message, "The format must be 1, 2 or 3");
  }
});

test("refusals carry the program's texts and make no table", () => {
  const eightBit = new Uint8Array(fs.readFileSync(path.join(samples, "eight-bit.bmp")));
  const tooLarge = bitmap(177, 1, () => [0, 0, 0]);
  for (const [bytes, message] of [
    [new Uint8Array(0), "Falsches Bildformat!!!!"],
    [new TextEncoder().encode("BM but nothing more"), "Falsches Bildformat!!!!"],
    [eightBit, "8Bit Bitmap - you can only use 24Bit Bitmaps"],
    [tooLarge, "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"],
  ]) {
    for (const result of [core.readPicture(bytes), core.convert(bytes, "x.bmp", 1, stamp)]) {
      assert.equal(result.done, false);
      assert.equal(result.message, message);
      assert.equal(result.text, "");
      assert.deepEqual(result.pixels, []);
    }
  }
});

test("a picture cut short is converted with black pixels and the program's note", () => {
  const whole = bitmap(4, 2, () => [255, 255, 255]);
  const cut = whole.slice(0, 54 + 12 + 3); // the bottom row and one pixel of the top row
  const result = core.convert(cut, "cut.bmp", 1, stamp);
  assert.equal(result.done, true);
  assert.equal(result.note, "The picture data ended early: missing pixels read as black");
  assert.ok(result.text.includes("data 65535%, 65535%, 65535%, 65535%, 65535%, 0%, 0%, 0%\r\n"));
  assert.equal(core.convert(whole, "whole.bmp", 1, stamp).note, "");
});

test("names are written as given, in UTF-8", () => {
  const result = core.convert(logo(), "Grüße Bild.BMP", 2, stamp);
  assert.equal(result.done, true);
  assert.equal(Buffer.from(result.fileName).toString(), "Grüße Bild.BMP.txt");
  const nameLine = result.text.split("\r\n")[1];
  assert.equal(Buffer.from(nameLine, "latin1").toString("utf8"), "bildname:     'originalname: Grüße Bild.BMP");
});

test("reading a picture gives its size and depth", () => {
  assert.deepEqual(
    (({ done, width, height, depth }) => ({ done, width, height, depth }))(core.readPicture(bitmap(176, 132, () => [1, 2, 3]))),
    { done: true, width: 176, height: 132, depth: 24 });
});

// An 8-bit RGBA PNG of width x height whose pixels come from colourAt(x, y) as
// [red, green, blue, alpha], y = 0 at the top.
function png(width, height, colourAt) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind, data) => {
    const body = Buffer.concat([Buffer.from(kind, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; ++y) {
    rows.push(0);
    for (let x = 0; x < width; ++x) rows.push(...colourAt(x, y));
  }
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(Buffer.from(rows))), chunk("IEND", Buffer.alloc(0))]));
}

const bytesOf = (text) => new Uint8Array(Buffer.from(text, "latin1"));

test("a table the converter wrote checks whole and decodes to its colours, in every format", () => {
  for (const [format, name, verdict] of [
    [1, "logo.bmp_16.txt", "logo.bmp_16.txt: whole, format 1 (words), 2 x 1, 6 bytes\n"],
    [2, "logo.bmp.txt", "logo.bmp.txt: whole, format 2 (bytes), 2 x 1, 6 bytes\n"],
    [3, "logo.bmp_RLE.txt", "logo.bmp_RLE.txt: whole, format 3 (rle), 2 x 1, 8 bytes\n"],
  ]) {
    const table = bytesOf(core.convert(logo(), "logo.bmp", format, stamp).text);
    const check = core.checkTable(table, name);
    assert.equal(check.done, true, name);
    assert.equal(check.text, verdict);
    assert.deepEqual([check.format, check.width, check.height], [format, 2, 1]);
    const decoded = core.decodeTable(table);
    assert.equal(decoded.done, true, name);
    assert.deepEqual(decoded.pixels, [255, 0, 0, 255, 255, 255, 255, 255]);
  }
});

test("a broken table lists its problems under its name and is not decoded", () => {
  const whole = core.convert(logo(), "logo.bmp", 1, stamp).text;
  for (const [text, name] of [
    [whole.replace("data 63488%", "data 63488"), "edited.txt"],
    [whole.slice(0, whole.length - 20), "cut.txt"],
    ["", "empty.txt"],
    [whole, "tab\there.txt"],
  ]) {
    const shownName = name.replace("\t", "\\x09");
    const check = core.checkTable(bytesOf(text), name);
    const lines = check.text.split("\n").filter((line) => line !== "");
    for (const line of lines) assert.ok(line.startsWith(shownName + ":"), line);
    if (text === whole) {
      assert.equal(check.done, true);
      continue;
    }
    assert.equal(check.done, false, name);
    assert.match(lines[lines.length - 1], new RegExp(`^${shownName}: \\d+ problems?$`));
    const decoded = core.decodeTable(bytesOf(text));
    assert.equal(decoded.done, false);
    assert.equal(decoded.message, "not decoded: the table is not whole");
    assert.deepEqual(decoded.pixels, []);
  }
});

test("other picture formats are read only when asked, with the same limits", () => {
  const small = png(3, 2, (x, y) => (x === 0 && y === 0 ? [255, 0, 0, 255] : [255, 255, 255, 255]));
  const tooLarge = png(177, 1, () => [0, 0, 0, 255]);
  for (const [bytes, anyPicture, done, message] of [
    [small, 0, false, "Falsches Bildformat!!!!"],
    [small, 1, true, ""],
    [tooLarge, 1, false, "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"],
  ]) {
    const read = core.readPicture(bytes, anyPicture);
    const converted = core.convert(bytes, "p.png", 1, stamp, anyPicture);
    for (const result of [read, converted]) {
      assert.equal(result.done, done);
      assert.equal(result.message, message);
    }
    if (!done) continue;
    assert.deepEqual([read.width, read.height, read.depth], [3, 2, 0]);
    assert.equal(converted.fileName, "p.png_16.txt");
    // Bottom row first in the table: white, then the red pixel at the top left.
    assert.ok(converted.text.includes("data 65535%, 65535%, 65535%, 63488%, 65535%, 65535%\r\n"), converted.text);
    assert.deepEqual(converted.pixels.slice(0, 8), [255, 0, 0, 255, 255, 255, 255, 255]);
  }
});
