export function start() { return 42; }
