# Mozilla User Preferences

user_pref("browser.startup.homepage", "http://hijack.test/");
user_pref("x.y", "a\"b");
user_pref("n", 5);
user_pref("b", true);
