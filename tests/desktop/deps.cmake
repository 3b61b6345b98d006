set(_deps bm_app)
# The GL driver and D-Bus keep allocations for the life of the process (and some in modules they
# unload), which LeakSanitizer would report; memory errors are still caught.
if(BM_SANITIZE)
  set(_env "ASAN_OPTIONS=detect_leaks=0")
endif()
