set(_deps bm_overlay)
