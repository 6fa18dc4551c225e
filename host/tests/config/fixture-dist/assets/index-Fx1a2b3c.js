import("./lazy-Lz4k5j6h.js").then((m) => m.start());
console.log("[퀘도란] ready");
