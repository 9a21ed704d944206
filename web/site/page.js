// The page's behaviour: it hands the chosen file to the converter module and
// shows what comes back. All conversion happens in the module, which is built
// from the same code as the program, so the tables are the program's bytes.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const el = {
    picture: $("picture"),
    anyPicture: $("any-picture"),
    stamp: $("stamp"),
    stampClear: $("stamp-clear"),
    status: $("status"),
    message: $("message"),
    picturesPanel: $("pictures-panel"),
    original: $("original"),
    originalFrame: $("original-frame"),
    sourceKind: $("source-kind"),
    pictureFacts: $("picture-facts"),
    decodedFigure: $("decoded-figure"),
    decoded: $("decoded"),
    decodedFacts: $("decoded-facts"),
    formatsPanel: $("formats-panel"),
    tablePanel: $("table-panel"),
    tableName: $("table-name"),
    tableFacts: $("table-facts"),
    download: $("download"),
    copy: $("copy"),
    copyStatus: $("copy-status"),
    report: $("report"),
    table: $("table"),
  };

  // Far above any picture of 176 x 132 in any format, as the program's
  // commands take it; a larger file is refused before it is read.
  const largestFile = 64 * 1024 * 1024;

  // The largest side of an enlarged preview in CSS pixels, and the most a
  // tiny picture is enlarged.
  const previewSide = 352;
  const largestScale = 16;

  const state = {
    core: null,
    source: null, // { name, bytes, kind: "picture" | "table" }
    tableBytes: null,
    tableUrl: null,
  };

  // ---- The module, wrapped so that the rest of the page sees plain objects.

  function wrapModule(m) {
    const encoder = new TextEncoder();

    // Copies bytes into the module's memory for the duration of use(pointer, size).
    function withBytes(bytes, use) {
      const pointer = m._malloc(Math.max(bytes.length, 1));
      if (pointer === 0) throw new Error("the converter has no memory left for this file");
      m.HEAPU8.set(bytes, pointer);
      try {
        return use(pointer, bytes.length);
      } finally {
        m._free(pointer);
      }
    }
    const withText = (text, use) => withBytes(encoder.encode(text + "\0"), (p) => use(p));

    // Reads every field of a result, then frees it.
    function takeResult(r) {
      try {
        const textPointer = m._orvantix_result_text(r);
        const textSize = m._orvantix_result_text_size(r);
        const pixelPointer = m._orvantix_result_pixels(r);
        const pixelSize = m._orvantix_result_pixels_size(r);
        return {
          done: m._orvantix_result_done(r) === 1,
          message: m.UTF8ToString(m._orvantix_result_message(r)),
          note: m.UTF8ToString(m._orvantix_result_note(r)),
          fileName: m.UTF8ToString(m._orvantix_result_file_name(r)),
          text: m.HEAPU8.slice(textPointer, textPointer + textSize),
          byteCount: m._orvantix_result_byte_count(r) >>> 0,
          format: m._orvantix_result_format(r),
          width: m._orvantix_result_width(r),
          height: m._orvantix_result_height(r),
          depth: m._orvantix_result_depth(r),
          pixels: m.HEAPU8.slice(pixelPointer, pixelPointer + pixelSize),
        };
      } finally {
        m._orvantix_result_free(r);
      }
    }

    return {
      readPicture(bytes, anyPicture) {
        return withBytes(bytes, (p, n) => takeResult(m._orvantix_read_picture(p, n, anyPicture ? 1 : 0)));
      },
      convert(bytes, name, format, stamp, anyPicture) {
        return withBytes(bytes, (p, n) =>
          withText(name, (namePointer) =>
            withText(stamp, (stampPointer) =>
              takeResult(m._orvantix_convert(p, n, namePointer, format, stampPointer, anyPicture ? 1 : 0)))));
      },
      checkTable(bytes, name) {
        return withBytes(bytes, (p, n) =>
          withText(name, (namePointer) => takeResult(m._orvantix_check_table(p, n, namePointer))));
      },
      decodeTable(bytes) {
        return withBytes(bytes, (p, n) => takeResult(m._orvantix_decode_table(p, n)));
      },
    };
  }

  // ---- Small helpers.

  const two = (n) => String(n).padStart(2, "0");

  // The local time now in the form the module takes, as the program reads its clock.
  function stampNow() {
    const t = new Date();
    return `${t.getFullYear()}-${two(t.getMonth() + 1)}-${two(t.getDate())}T` +
      `${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())}`;
  }

  // The stamp field, with the seconds the browser leaves out when they are zero.
  function chosenStamp() {
    const value = el.stamp.value;
    if (value === "") return stampNow();
    return value.length === 16 ? value + ":00" : value;
  }

  function chosenFormat() {
    const checked = document.querySelector('input[name="format"]:checked');
    return checked ? Number(checked.value) : 1;
  }

  function showMessage(text) {
    el.message.textContent = text;
  }

  function plural(n, one, many) {
    return `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;
  }

  // The table as text, each NUL shown as a visible mark.
  function shownTable(bytes) {
    return new TextDecoder("utf-8").decode(bytes).replace(/\0/g, "\u2400");
  }

  function scaleFor(width, height) {
    return Math.max(1, Math.min(largestScale, Math.floor(previewSide / Math.max(width, height, 1))));
  }

  function sizeCanvas(canvas, width, height) {
    const scale = scaleFor(width, height);
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${width * scale}px`;
    canvas.style.height = `${height * scale}px`;
    return scale;
  }

  function drawPixels(canvas, width, height, rgba) {
    sizeCanvas(canvas, width, height);
    const context = canvas.getContext("2d");
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  }

  // Draws the picture as the browser decodes it; the caption says so when the
  // browser cannot, which says nothing about whether the converter can.
  async function drawOriginal(bytes) {
    try {
      const image = await createImageBitmap(new Blob([bytes]));
      sizeCanvas(el.original, image.width, image.height);
      const context = el.original.getContext("2d");
      context.clearRect(0, 0, image.width, image.height);
      context.drawImage(image, 0, 0);
      el.originalFrame.hidden = false;
      return { width: image.width, height: image.height };
    } catch {
      el.originalFrame.hidden = true;
      return null;
    }
  }

  function clearTable() {
    if (state.tableUrl) URL.revokeObjectURL(state.tableUrl);
    state.tableUrl = null;
    state.tableBytes = null;
    el.table.textContent = "";
    el.report.replaceChildren();
    el.report.className = "";
    el.download.removeAttribute("href");
    el.download.setAttribute("download", "");
    el.copyStatus.textContent = "";
    el.tablePanel.hidden = true;
    el.decodedFigure.hidden = true;
  }

  function showTable(bytes, fileName, facts) {
    state.tableBytes = bytes;
    state.tableUrl = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    el.tableName.textContent = fileName;
    el.tableFacts.textContent = facts;
    el.table.textContent = shownTable(bytes);
    el.download.href = state.tableUrl;
    el.download.setAttribute("download", fileName);
    el.tablePanel.hidden = false;
  }

  function showDecoded(result, facts) {
    drawPixels(el.decoded, result.width, result.height, result.pixels);
    el.decodedFacts.textContent = facts;
    el.decodedFigure.hidden = false;
  }

  // ---- Pictures.

  function convertPicture() {
    const source = state.source;
    if (!source || source.kind !== "picture") return;
    clearTable();
    const format = chosenFormat();
    const started = performance.now();
    const result = state.core.convert(source.bytes, source.name, format, chosenStamp(), el.anyPicture.checked);
    const took = performance.now() - started;
    if (!result.done) {
      showMessage(result.message);
      return;
    }
    showMessage("");
    showTable(result.text, result.fileName,
      `${plural(result.byteCount, "byte", "bytes")} in the tables, ${plural(result.text.length, "byte", "bytes")} ` +
      `of text; converted in ${took.toFixed(1)} ms.` + (result.note ? ` ${result.note}.` : ""));
    el.table.dataset.convertMs = took.toFixed(3);
    showDecoded(result, "the RGB565 colours of the table");
  }

  async function openPicture(name, bytes) {
    state.source = { name, bytes, kind: "picture" };
    clearTable();
    showMessage("");
    el.picturesPanel.hidden = false;
    el.sourceKind.textContent = "Original";
    const shown = await drawOriginal(bytes);
    if (state.source.bytes !== bytes) return; // another file came meanwhile
    const read = state.core.readPicture(bytes, el.anyPicture.checked);
    if (!read.done) {
      el.formatsPanel.hidden = true;
      const size = read.width ? `${read.width} x ${read.height} pixels` :
        shown ? `${shown.width} x ${shown.height} pixels` : "";
      const depth = read.depth ? `${read.depth} bits per pixel` : "";
      el.pictureFacts.textContent = [name, size, depth].filter(Boolean).join(", ");
      showMessage(read.message);
      return;
    }
    // A depth of 0 is a picture the decoder of other formats read, whose depth
    // the table does not depend on.
    const depth = read.depth ? `${read.depth} bits per pixel` : "read by the decoder of other formats";
    el.pictureFacts.textContent = `${name}, ${read.width} x ${read.height} pixels, ${depth}`;
    el.formatsPanel.hidden = false;
    convertPicture();
  }

  // ---- Tables.

  function openTable(name, bytes) {
    state.source = { name, bytes, kind: "table" };
    clearTable();
    showMessage("");
    el.formatsPanel.hidden = true;
    el.picturesPanel.hidden = false;
    el.originalFrame.hidden = true; // a table has no picture of its own
    el.sourceKind.textContent = "Table";
    el.pictureFacts.textContent = `${name}, checked below`;
    // The report reads as the program's check prints it: a line per problem, then the verdict.
    const check = state.core.checkTable(bytes, name);
    const lines = new TextDecoder("utf-8").decode(check.text).split("\n").filter((line) => line !== "");
    const facts = check.format ?
      `Format ${check.format}, ${check.width} x ${check.height} pixels, ` +
      `${plural(check.byteCount, "byte", "bytes")} in the tables.` :
      "Not a table of any of the three formats.";
    showTable(bytes, name, facts);
    el.report.className = check.done ? "whole" : "broken";
    el.report.replaceChildren(...lines.map((line) => {
      const item = document.createElement("li");
      item.textContent = line;
      return item;
    }));
    const decoded = state.core.decodeTable(bytes);
    if (decoded.done) {
      showDecoded(decoded, `the RGB565 colours of ${name}`);
    } else {
      showMessage(decoded.message);
    }
  }

  // A table is a .txt file or text that opens with a comment, as every table
  // does; everything else goes to the picture readers.
  function looksLikeTable(name, bytes) {
    return /\.txt$/i.test(name) || (bytes.length > 0 && bytes[0] === 0x27);
  }

  // What is shown when a file cannot be taken at all.
  function refuseFile(name, text) {
    state.source = null;
    clearTable();
    el.formatsPanel.hidden = true;
    el.originalFrame.hidden = true;
    el.picturesPanel.hidden = false;
    el.sourceKind.textContent = "File";
    el.pictureFacts.textContent = name;
    showMessage(text);
  }

  async function openFile(file) {
    if (!file || !state.core) return;
    if (file.size > largestFile) {
      refuseFile(file.name, `larger than any picture it takes (${file.size} bytes)`);
      return;
    }
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (looksLikeTable(file.name, bytes)) openTable(file.name, bytes);
      else await openPicture(file.name, bytes);
    } catch (error) {
      refuseFile(file.name, `could not be read: ${error.message || error}`);
    }
  }

  // ---- Copying.

  async function copyTable() {
    if (!state.tableBytes) return;
    const text = new TextDecoder("utf-8").decode(state.tableBytes);
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Without the clipboard interface (a page not served from a secure origin)
      // a selected text area is copied the older way.
      const area = document.createElement("textarea");
      area.value = text;
      area.setAttribute("readonly", "");
      area.className = "offscreen";
      document.body.append(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      if (!copied) {
        el.copyStatus.textContent = "The browser would not copy; use Download instead.";
        return;
      }
    }
    el.copyStatus.textContent = "Copied.";
  }

  // ---- Wiring.

  function wire() {
    el.picture.addEventListener("change", () => openFile(el.picture.files[0]));
    for (const radio of document.querySelectorAll('input[name="format"]'))
      radio.addEventListener("change", convertPicture);
    el.anyPicture.addEventListener("change", () => {
      if (state.source && state.source.kind === "picture") openPicture(state.source.name, state.source.bytes);
    });
    el.stamp.addEventListener("change", convertPicture);
    el.stampClear.addEventListener("click", () => {
      el.stamp.value = "";
      convertPicture();
    });
    el.copy.addEventListener("click", copyTable);

    let depth = 0;
    document.addEventListener("dragenter", (event) => {
      event.preventDefault();
      if (++depth === 1) document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => {
      if (--depth <= 0) {
        depth = 0;
        document.body.classList.remove("dragging");
      }
    });
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      depth = 0;
      document.body.classList.remove("dragging");
      const file = event.dataTransfer && event.dataTransfer.files[0];
      if (file) openFile(file);
    });
  }

  wire();
  createOrvantixModule().then((m) => {
    state.core = wrapModule(m);
    window.orvantix = state.core; // for the user's own scripts
    el.picture.disabled = false;
    el.status.textContent = "Ready.";
    window.orvantixReadyAt = performance.now();
    document.documentElement.dataset.ready = "true";
  }, (error) => {
    el.status.textContent = "";
    showMessage(`The converter could not be loaded: ${error}`);
  });
})();
