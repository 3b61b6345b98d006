set(_deps bm_save)
