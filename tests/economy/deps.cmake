set(_deps bm_game)
