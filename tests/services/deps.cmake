# Real local HTTP/HTTPS servers (bm_test_servers) for the feeds and the services.
set(_deps bm_content bm_test_servers)
