// No entry of its own, linked to a library that exports one (the call keeps the library needed).
extern "C" int vorn_test_entry_library_value(void);

extern "C" __attribute__((visibility("default"))) int vorn_linked_not_the_entry(void) {
    return vorn_test_entry_library_value();
}
