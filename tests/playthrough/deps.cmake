set(_deps bm_app)
