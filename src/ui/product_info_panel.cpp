/*
 * Builds the product information panel's HTML from a problem item in three groups, each rendered
 * by rows(). The maker, product and threat are always shown as escaped text. The addresses are
 * shown as links, and the long texts have their embedded web addresses turned into links. These
 * last two groups leave out values that are empty or hold the no-information marker.
 * openWebAddress is the check for link clicks and passes on only valid http and https URLs.
 */
#include "ui/product_info_panel.h"

#include <QDesktopServices>
#include <functional>
#include <initializer_list>

#include "config/messages.h"

namespace kv::ui {
namespace {

QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Empty values and the no-information marker both count as absent.
bool given(const std::string& value) { return !value.empty() && value != core::kNoInformation; }

QString label(const char* key) { return qt(config::Message(key)).toHtmlEscaped(); }

// The address is both the target and the visible text, escaped each time.
QString link(const std::string& address) {
  const QString text = qt(address);
  return QStringLiteral("<a href=\"%1\" style=\"color:navy\">%2</a>")
      .arg(text.toHtmlEscaped(), text.toHtmlEscaped());
}

// The text escaped, its line breaks kept and its web addresses as links.
QString longText(const std::string& text) {
  QString html;
  std::size_t from = 0;
  for (const std::string& address : core::webAddressesIn(text)) {
    // Each address is searched from the end of the previous one, so a repeated address links its
    // next occurrence; the text in between is escaped.
    const std::size_t at = text.find(address, from);
    html += qt(text.substr(from, at - from)).toHtmlEscaped() + link(address);
    from = at + address.size();
  }
  html += qt(text.substr(from)).toHtmlEscaped();
  // Only "\r\n" pairs become breaks. Escaping happens first, so the inserted tags stay intact.
  return html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
}

struct Row {
  const char* label;  // message key
  // Held by reference: a Row lives only for the call that renders its group.
  const std::string& value;
};

// One group of the panel: each row's label and value through `format`;
// with `onlyGiven`, rows without information are left out.
QString rows(std::initializer_list<Row> group, const QString& format, bool onlyGiven,
             const std::function<QString(const std::string&)>& render) {
  QString html;
  for (const Row& row : group)
    if (!onlyGiven || given(row.value)) html += format.arg(label(row.label), render(row.value));
  return html;
}

}  // namespace

QString productInfoHtml(const core::TProblemInfoItem& item) {
  const auto plain = [](const std::string& text) { return qt(text).toHtmlEscaped(); };
  return rows({{"ProductCompany", item.Company}, {"ProductName", item.Product}, {"ProductThreat", item.Threat}},
              QStringLiteral("<b>%1: </b><b style=\"color:navy\">%2</b><br>"), false, plain) +
         QStringLiteral("<br>") +
         rows({{"ProductCompanyURL", item.CompanyURL},
               {"ProductURL", item.CompanyProductURL},
               {"ProductPrivacyURL", item.CompanyPrivacyURL}},
              QStringLiteral("<b>%1:</b><br>%2<br>"), true, link) +
         QStringLiteral("<br>") +
         rows({{"ProductFunctionality", item.Functionality},
               {"ProductDescription", item.Description},
               {"ProductPrivay", item.Privacy}},
              QStringLiteral("<b>%1</b><br>%2<br><br>"), true, longText);
}

bool openWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // The scheme is compared in lower case, so "HTTPS" passes. Invalid URLs and other schemes return
  // false without the desktop being asked.
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace kv::ui
