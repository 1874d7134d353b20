// The map form, which the host puts in place of __VELMORA_MAP_FORM__ in the
// document scripts that name it, so that it is written once: a replacer for
// JSON.stringify that writes each Map as a plain object with the same
// entries, since a Map has no JSON form of its own. The built-ins are taken
// when the script runs, before any page script could replace them.
(() => {
  const from_entries = Object.fromEntries;
  const map_size = Object.getOwnPropertyDescriptor(Map.prototype, "size").get;
  const apply = Reflect.apply;

  // A brand check: only a real Map has the internal slot that "size" reads.
  const is_map = (value) => {
    if (value === null || typeof value !== "object") return false;
    try {
      apply(map_size, value, []);
      return true;
    } catch (_) {
      return false;
    }
  };

  return (_key, value) => (is_map(value) ? from_entries(value) : value);
})()
