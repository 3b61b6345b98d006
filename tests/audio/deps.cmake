set(_deps bm_content)
