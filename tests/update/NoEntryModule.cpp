// A loadable module that is not a download module: it exports something, but not the entry.

extern "C" __attribute__((visibility("default"))) int GrendixSomethingElse() {
  return 1;
}
