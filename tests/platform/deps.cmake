set(_deps bm_platform)
