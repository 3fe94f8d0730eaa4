user_pref("browser.startup.homepage", "about:blank");
user_pref("browser.url_history.url_1", "http://secret.example/");
