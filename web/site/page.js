// The page's behaviour: it hands the chosen file to the converter module and
// shows what comes back. All conversion happens in the module, which is built
// from the same code as the program, so the tables are the program's bytes.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const el = {
    picture: $("picture"),
    anyPicture: $("any-picture"),
    fit: $("fit"),
    dither: $("dither"),
    stamp: $("stamp"),
    stampClear: $("stamp-clear"),
    status: $("status"),
    message: $("message"),
    refusalHint: $("refusal-hint"),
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
    copyWarning: $("copy-warning"),
    copyNamed: $("copy-named"),
    name: $("name"),
    filesPanel: $("files-panel"),
    files: $("files"),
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

  // Where the format and options are kept between visits.
  const choicesKey = "orvantix.choices";

  // Every file of the last choice or drop is a source: { name, bytes, kind:
  // "picture" | "table" | "unread", message, result, table: { bytes, fileName,
  // url } }. One of them is shown in full.
  const state = {
    core: null,
    sources: [],
    source: null,
    generation: 0, // counts choices and drops, so a slow read never shows over a later one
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
          programBytes: m._orvantix_result_program_bytes(r) >>> 0,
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
      // options: { fit } (scaled down to the display's size when larger).
      readPicture(bytes, anyPicture, options = {}) {
        return withBytes(bytes, (p, n) =>
          takeResult(m._orvantix_read_picture(p, n, anyPicture ? 1 : 0, options.fit ? 1 : 0)));
      },
      // options: { fit, dither, name } (scaled down to the display's size when
      // larger; colours reduced by error diffusion; the table's label name, none
      // or "" for the labels the menu writes).
      convert(bytes, name, format, stamp, anyPicture, options = {}) {
        return withBytes(bytes, (p, n) =>
          withText(name, (namePointer) =>
            withText(stamp, (stampPointer) =>
              withText(options.name || "", (labelPointer) =>
                takeResult(m._orvantix_convert(p, n, namePointer, format, stampPointer, anyPicture ? 1 : 0,
                  labelPointer, options.fit ? 1 : 0, options.dither ? 1 : 0))))));
      },
      // Why name cannot be a table's label name, or "" when it can.
      labelNameProblem(name) {
        return withText(name, (p) => takeResult(m._orvantix_check_label_name(p)).message);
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

  // The stages of the conversion the options ask for, as the module takes them.
  function chosenStages() {
    return { fit: el.fit.checked, dither: el.dither.checked, name: el.name.value };
  }

  function chosenFormat() {
    const checked = document.querySelector('input[name="format"]:checked');
    return checked ? Number(checked.value) : 1;
  }

  function showMessage(text) {
    el.message.textContent = text;
    el.refusalHint.textContent = "";
  }

  // What a screen reader says of the last thing done: the status is a polite
  // live region, always shown, so every change of its text is read.
  function announce(text) {
    el.status.textContent = text;
  }

  function plural(n, one, many) {
    return `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;
  }

  // The table as text, each NUL shown as a visible mark.
  function shownTable(bytes) {
    return new TextDecoder("utf-8").decode(bytes).replace(/\0/g, "\u2400");
  }

  // ---- The format and options, kept between visits where the browser lets
  // the page keep anything (storage may be missing or refused, on file://
  // pages above all: then the page starts with its defaults every time).

  function readChoices() {
    try {
      const kept = JSON.parse(window.localStorage.getItem(choicesKey));
      return kept !== null && typeof kept === "object" ? kept : {};
    } catch {
      return {};
    }
  }

  function keepChoices() {
    const choices = {
      format: chosenFormat(), anyPicture: el.anyPicture.checked, fit: el.fit.checked, dither: el.dither.checked,
      stamp: el.stamp.value, name: el.name.value,
    };
    try {
      window.localStorage.setItem(choicesKey, JSON.stringify(choices));
    } catch {
      // Nothing is kept; the page works as before.
    }
  }

  // Puts back what readChoices found, each value only if it is one the
  // control takes, so a damaged entry leaves that control at its default.
  function restoreChoices() {
    const kept = readChoices();
    const radio = $(`format-${kept.format}`);
    if (radio && radio.name === "format") radio.checked = true;
    if (typeof kept.anyPicture === "boolean") el.anyPicture.checked = kept.anyPicture;
    if (typeof kept.fit === "boolean") el.fit.checked = kept.fit;
    if (typeof kept.dither === "boolean") el.dither.checked = kept.dither;
    if (typeof kept.stamp === "string") el.stamp.value = kept.stamp;
    if (typeof kept.name === "string") el.name.value = kept.name;
  }

  // ---- The previews.

  // The whole-pixel enlargement that fits the picture into the largest
  // preview side and the width its frame has on this page; a picture wider
  // than that width gets 1 and is shrunk by the style sheet, pixels square.
  function scaleFor(canvas, width, height) {
    const frame = canvas.parentElement;
    const style = getComputedStyle(frame);
    const around = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) +
      parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
    const room = frame.closest(".pictures").clientWidth - around;
    const fitting = Math.min(previewSide / Math.max(width, height, 1), room / Math.max(width, 1));
    return Math.max(1, Math.min(largestScale, Math.floor(fitting)));
  }

  function fitCanvas(canvas) {
    canvas.style.width = `${canvas.width * scaleFor(canvas, canvas.width, canvas.height)}px`;
  }

  function sizeCanvas(canvas, width, height) {
    canvas.width = width;
    canvas.height = height;
    fitCanvas(canvas);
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
      el.originalFrame.hidden = false;
      sizeCanvas(el.original, image.width, image.height);
      const context = el.original.getContext("2d");
      context.clearRect(0, 0, image.width, image.height);
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height };
    } catch {
      el.originalFrame.hidden = true;
      return null;
    }
  }

  // ---- Tables offered: each source's own bytes under its own name.

  function offerTable(source, bytes, fileName) {
    withdrawTable(source);
    source.table = { bytes, fileName, url: URL.createObjectURL(new Blob([bytes], { type: "text/plain" })) };
  }

  function withdrawTable(source) {
    if (source.table) URL.revokeObjectURL(source.table.url);
    source.table = null;
  }

  // Saves a table through a link made for the moment: the browser decides
  // where the file goes and how to name a second copy.
  function saveTable(table) {
    const link = document.createElement("a");
    link.href = table.url;
    link.download = table.fileName;
    link.click();
  }

  function clearTable() {
    el.table.textContent = "";
    el.report.replaceChildren();
    el.report.className = "";
    delete el.download.dataset.url;
    delete el.download.dataset.fileName;
    el.copyStatus.textContent = "";
    el.copyWarning.hidden = true;
    for (const span of document.querySelectorAll(".program-memory")) span.textContent = "";
    el.tablePanel.hidden = true;
    el.decodedFigure.hidden = true;
  }

  function showTable(table, facts) {
    el.tableName.textContent = table.fileName;
    el.tableFacts.textContent = facts;
    el.table.textContent = shownTable(table.bytes);
    el.download.dataset.url = table.url;
    el.download.dataset.fileName = table.fileName;
    el.tablePanel.hidden = false;
  }

  function showDecoded(result, facts) {
    el.decodedFigure.hidden = false;
    drawPixels(el.decoded, result.width, result.height, result.pixels);
    el.decodedFacts.textContent = facts;
  }

  // ---- Pictures.

  // Converts a picture source with the chosen format and options; the result
  // and the table it offers stay with the source.
  function convertSource(source) {
    const started = performance.now();
    source.result = state.core.convert(source.bytes, source.name, chosenFormat(), chosenStamp(),
      el.anyPicture.checked, chosenStages());
    source.took = performance.now() - started;
    if (source.result.done) offerTable(source, source.result.text, source.result.fileName);
    else withdrawTable(source);
  }

  function tableFacts(result) {
    return `${plural(result.byteCount, "byte", "bytes")} in the tables, ${plural(result.text.length, "byte", "bytes")} ` +
      `of text, ${plural(result.programBytes, "byte", "bytes")} of program memory`;
  }

  // The place beside format N's choice that says what its table takes of the
  // program memory, made the first time it is needed.
  function memorySpan(format) {
    const id = `program-memory-${format}`;
    let span = $(id);
    if (!span) {
      span = document.createElement("span");
      span.id = id;
      span.className = "program-memory";
      document.querySelector(`label[for="format-${format}"]`).append(span);
    }
    return span;
  }

  // Beside each format, the program memory its table of the shown picture
  // would take with the options chosen: the other formats are converted too,
  // as a run-length table's size depends on the picture's runs. The figures
  // stay with the source until an option changes, as a new format leaves them.
  function showProgramMemory(source) {
    const options = JSON.stringify([el.anyPicture.checked, chosenStages()]);
    if (source.memoryOptions !== options) {
      source.memory = new Map();
      source.memoryOptions = options;
    }
    source.memory.set(source.result.format, source.result.programBytes);
    for (const radio of document.querySelectorAll('input[name="format"]')) {
      const format = Number(radio.value);
      if (!source.memory.has(format)) {
        const result = state.core.convert(source.bytes, source.name, format, chosenStamp(), el.anyPicture.checked,
          chosenStages());
        source.memory.set(format, result.done ? result.programBytes : null);
      }
      const bytes = source.memory.get(format);
      memorySpan(format).textContent = bytes === null ? "" : `: ${plural(bytes, "byte", "bytes")} of program memory`;
    }
  }

  function convertPicture() {
    const source = state.source;
    if (!source || source.kind !== "picture") return;
    clearTable();
    convertSource(source);
    listFiles();
    const result = source.result;
    if (!result.done) {
      showMessage(result.message);
      announce(`${source.name}: ${result.message}`);
      return;
    }
    showMessage("");
    // The preview first: its size reads the page's layout, cheap before the table's text is in it.
    showDecoded(result, "the RGB565 colours of the table");
    showProgramMemory(source);
    showTable(source.table, `${tableFacts(result)}; converted in ${source.took.toFixed(1)} ms.` +
      (result.note ? ` ${result.note}.` : ""));
    el.table.dataset.convertMs = source.took.toFixed(3);
    announce(`${result.fileName} is ready: ${plural(result.byteCount, "byte", "bytes")} in the tables.`);
  }

  async function openPicture(source) {
    const { name, bytes } = source;
    clearTable();
    showMessage("");
    el.picturesPanel.hidden = false;
    el.sourceKind.textContent = "Original";
    const shown = await drawOriginal(bytes);
    if (state.source !== source) return; // another file came meanwhile
    const read = state.core.readPicture(bytes, el.anyPicture.checked, chosenStages());
    if (!read.done) {
      el.formatsPanel.hidden = true;
      const size = read.width ? `${read.width} x ${read.height} pixels` :
        shown ? `${shown.width} x ${shown.height} pixels` : "";
      const depth = read.depth ? `${read.depth} bits per pixel` : "";
      el.pictureFacts.textContent = [name, size, depth].filter(Boolean).join(", ");
      showMessage(read.message);
      // A picture refused for its size alone is one that fitting takes.
      const fitted = el.fit.checked ? read :
        state.core.readPicture(bytes, el.anyPicture.checked, { ...chosenStages(), fit: true });
      el.refusalHint.textContent = fitted.done ?
        `"Fit to the display" scales it down to ${fitted.width} x ${fitted.height}.` : "";
      announce([`${name}: ${read.message}`, el.refusalHint.textContent].filter(Boolean).join(" "));
      return;
    }
    // A depth of 0 is a picture the decoder of other formats read, whose depth
    // the table does not depend on.
    const depth = read.depth ? `${read.depth} bits per pixel` : "read by the decoder of other formats";
    const resized = shown && (shown.width !== read.width || shown.height !== read.height);
    el.pictureFacts.textContent = resized ?
      `${name}, ${shown.width} x ${shown.height} pixels, fitted to ${read.width} x ${read.height}` :
      `${name}, ${read.width} x ${read.height} pixels, ${depth}`;
    el.formatsPanel.hidden = false;
    convertPicture();
  }

  // ---- Tables.

  function checkSource(source) {
    source.result = state.core.checkTable(source.bytes, source.name);
    offerTable(source, source.bytes, source.name);
  }

  // The check's last line, its verdict.
  function verdictOf(check) {
    const lines = new TextDecoder("utf-8").decode(check.text).split("\n").filter((line) => line !== "");
    return { lines, verdict: lines.length ? lines[lines.length - 1] : "" };
  }

  function openTable(source) {
    const { name, bytes } = source;
    clearTable();
    showMessage("");
    el.formatsPanel.hidden = true;
    el.picturesPanel.hidden = false;
    el.originalFrame.hidden = true; // a table has no picture of its own
    el.sourceKind.textContent = "Table";
    el.pictureFacts.textContent = `${name}, checked below`;
    // The report reads as the program's check prints it: a line per problem, then the verdict.
    const check = source.result;
    const { lines, verdict } = verdictOf(check);
    const facts = check.format ?
      `Format ${check.format}, ${check.width} x ${check.height} pixels, ` +
      `${plural(check.byteCount, "byte", "bytes")} in the tables.` :
      "Not a table of any of the three formats.";
    showTable(source.table, facts);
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
    announce(verdict);
  }

  // A table is a .txt file or text that opens with a comment, as every table
  // does; everything else goes to the picture readers.
  function looksLikeTable(name, bytes) {
    return /\.txt$/i.test(name) || (bytes.length > 0 && bytes[0] === 0x27);
  }

  // What is shown when a file cannot be taken at all.
  function refuseFile(source) {
    clearTable();
    el.formatsPanel.hidden = true;
    el.originalFrame.hidden = true;
    el.picturesPanel.hidden = false;
    el.sourceKind.textContent = "File";
    el.pictureFacts.textContent = source.name;
    showMessage(source.message);
    announce(`${source.name}: ${source.message}`);
  }

  // ---- Files: each chosen or dropped file becomes a source; the first is
  // shown, and with more than one a list gives each its verdict and download.

  async function readSource(file) {
    if (file.size > largestFile) {
      return { name: file.name, kind: "unread", message: `larger than any picture it takes (${file.size} bytes)` };
    }
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      return { name: file.name, bytes, kind: looksLikeTable(file.name, bytes) ? "table" : "picture" };
    } catch (error) {
      return { name: file.name, kind: "unread", message: `could not be read: ${error.message || error}` };
    }
  }

  function prepareSource(source) {
    if (source.kind === "picture") convertSource(source);
    else if (source.kind === "table") checkSource(source);
  }

  async function showSource(source) {
    state.source = source;
    listFiles();
    if (source.kind === "table") openTable(source);
    else if (source.kind === "picture") await openPicture(source);
    else refuseFile(source);
  }

  // A list entry's verdict: the table's name and size, the check's verdict,
  // or the refusal.
  function verdictLine(source) {
    const result = source.result;
    if (source.kind === "unread") return source.message;
    if (source.kind === "table") return verdictOf(result).verdict;
    return result.done ? `${result.fileName}, ${tableFacts(result)}` : result.message;
  }

  function entryButton(text, label, action) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.setAttribute("aria-label", label);
    button.addEventListener("click", action);
    return button;
  }

  function listEntry(source) {
    const item = document.createElement("li");
    item.dataset.fileName = source.name;
    if (source === state.source) item.setAttribute("aria-current", "true");
    const name = document.createElement("strong");
    name.textContent = source.name;
    const verdict = document.createElement("span");
    verdict.className = "verdict";
    verdict.classList.add(source.kind !== "unread" && source.result.done ? "taken" : "refused");
    verdict.textContent = verdictLine(source);
    item.append(name, " ", verdict);
    if (source.kind === "picture" && source.table) {
      const download = entryButton("Download", `Download ${source.table.fileName}`, () => saveTable(source.table));
      download.className = "download";
      download.dataset.url = source.table.url;
      download.dataset.fileName = source.table.fileName;
      item.append(" ", download);
    }
    if (source !== state.source && source.kind !== "unread") {
      item.append(" ", entryButton("Show", `Show ${source.name}`, () => showSource(source)));
    }
    return item;
  }

  function listFiles() {
    el.filesPanel.hidden = state.sources.length < 2;
    el.files.replaceChildren(...(state.sources.length < 2 ? [] : state.sources.map(listEntry)));
  }

  // What a list of several files came to, in one sentence to be heard.
  function summary(sources) {
    const count = (test) => sources.filter(test).length;
    const made = count((s) => s.kind === "picture" && s.result.done);
    const checked = count((s) => s.kind === "table");
    const refused = sources.length - made - checked;
    const parts = [`${plural(made, "table", "tables")} made`];
    if (checked) parts.push(`${plural(checked, "table", "tables")} checked`);
    if (refused) parts.push(`${plural(refused, "file", "files")} refused`);
    return `${plural(sources.length, "file", "files")}: ${parts.join(", ")}.`;
  }

  async function openFiles(files) {
    if (!state.core || files.length === 0) return;
    const generation = ++state.generation;
    const sources = [];
    for (const file of files) sources.push(await readSource(file));
    if (generation !== state.generation) return; // a later choice or drop came meanwhile
    for (const old of state.sources) withdrawTable(old);
    state.sources = sources;
    for (const source of sources) prepareSource(source);
    await showSource(sources[0]);
    if (sources.length > 1 && generation === state.generation) announce(summary(sources));
  }

  // After a change of format or options: every picture converted again, the
  // shown one last, so its announcement is the one heard.
  function convertAgain() {
    keepChoices();
    for (const source of state.sources)
      if (source.kind === "picture" && source !== state.source) convertSource(source);
    if (state.source && state.source.kind === "picture") convertPicture();
    else listFiles();
  }

  // ---- Copying.

  // A label name made from a file's name ("my logo.bmp" gives "my_logo"),
  // shortened until the module takes it; "picture" when nothing of it is left.
  function labelNameFor(fileName) {
    let name = fileName.replace(/\..*$/, "").replace(/[^A-Za-z0-9_]+/g, "_").replace(/^[^A-Za-z]+/, "");
    while (name !== "" && state.core.labelNameProblem(name) !== "") name = name.slice(0, -1);
    return name || "picture";
  }

  // The table shown again as a named table, then copied: its labels hold no
  // bytes of value 0. A name already given stays.
  async function copyNamed() {
    if (!state.source) return;
    if (el.name.value === "") el.name.value = labelNameFor(state.source.name);
    convertAgain();
    await copyTable();
  }

  async function copyTable() {
    const table = state.source && state.source.table;
    if (!table) return;
    el.copyWarning.hidden = true;
    const text = new TextDecoder("utf-8").decode(table.bytes);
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
    el.copyWarning.hidden = !table.bytes.includes(0);
  }

  // ---- Wiring.

  function wire() {
    el.picture.addEventListener("change", () => openFiles(Array.from(el.picture.files)));
    for (const radio of document.querySelectorAll('input[name="format"]'))
      radio.addEventListener("change", convertAgain);
    // These change what the picture's reading says of it, so the shown one is opened again.
    for (const box of [el.anyPicture, el.fit]) {
      box.addEventListener("change", () => {
        keepChoices();
        for (const source of state.sources)
          if (source.kind === "picture" && source !== state.source) convertSource(source);
        if (state.source && state.source.kind === "picture") openPicture(state.source);
        else listFiles();
      });
    }
    el.dither.addEventListener("change", convertAgain);
    el.stamp.addEventListener("change", convertAgain);
    el.stampClear.addEventListener("click", () => {
      el.stamp.value = "";
      convertAgain();
    });
    el.download.addEventListener("click", () => {
      if (state.source && state.source.table) saveTable(state.source.table);
    });
    el.copy.addEventListener("click", copyTable);
    el.copyNamed.addEventListener("click", copyNamed);
    el.name.addEventListener("input", convertAgain);
    window.addEventListener("resize", () => {
      for (const canvas of [el.original, el.decoded]) fitCanvas(canvas);
    });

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
      if (event.dataTransfer) openFiles(Array.from(event.dataTransfer.files));
    });
  }

  restoreChoices();
  wire();
  createOrvantixModule().then((m) => {
    state.core = wrapModule(m);
    window.orvantix = state.core; // for the user's own scripts
    el.picture.disabled = false;
    announce("Ready.");
    window.orvantixReadyAt = performance.now();
    document.documentElement.dataset.ready = "true";
  }, (error) => {
    announce("");
    showMessage(`The converter could not be loaded: ${error}`);
  });
})();
