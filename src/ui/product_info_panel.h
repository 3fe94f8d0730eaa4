// The information panel of the results page: what is known about the
// selected product, with its web addresses as links. Only http and https
// addresses are ever opened.
#pragma once

#include <QString>
#include <QUrl>

#include "core/product_info.h"

namespace kv::ui {

// The panel's text: maker, product and threat; the addresses; then what the
// product does, what it is and its privacy statement. Labels come from the
// message table in the current language.
QString productInfoHtml(const core::TProblemInfoItem& item);
// Hands an http or https address to the desktop's browser; anything else
// (javascript:, file:, ...) is refused. False when refused or it failed.
bool openWebAddress(const QUrl& url);

}  // namespace kv::ui
