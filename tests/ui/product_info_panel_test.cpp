// The information panel beside the results: the selected product's
// description in the chosen language, English where that language has none,
// and only web addresses are ever handed on.
#include <QDesktopServices>
#include <QUrl>

#include "config/messages.h"
#include "ui/results_model.h"
#include "ui/results_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// Takes the place of the desktop's browser for the schemes it is set for.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

class ProductInfoPanelTest : public WindowTest {
 protected:
  ~ProductInfoPanelTest() override { config::setMessageTranslation({}); }

  void scan() {
    trigger("aCheckAll");
    ASSERT_TRUE(waitUntil([this] { return session().scanEnded && !window().resultsPage().busy(); }));
  }
  // Makes the product's row the current one, as a click does.
  bool select(const std::string& product) {
    ui::TResultsModel& model = window().resultsPage().model();
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row, 0);
      const auto& node = session().resultsTree.node(model.nodeAt(index));
      if (node.isProduct() && node.name == product) {
        window().resultsPage().tree().setCurrentIndex(index);
        return true;
      }
    }
    return false;
  }
  QString panel() { return window().resultsPage().information().toPlainText(); }
};

TEST_F(ProductInfoPanelTest, DescribesTheSelectedProductInTheChosenLanguage) {
  scan();
  QTextBrowser& information = window().resultsPage().information();
  EXPECT_FALSE(information.isVisible());
  ASSERT_TRUE(select("FastDial"));
  ASSERT_TRUE(information.isVisible());
  EXPECT_TRUE(panel().contains("Product: FastDial Dialer")) << panel().toStdString();
  EXPECT_TRUE(panel().contains("without asking.\nOnly computers")) << panel().toStdString();

  ASSERT_TRUE(window().translator().loadLanguage("German"));
  EXPECT_TRUE(panel().contains("Produkt: FastDial-Einwahlprogramm")) << panel().toStdString();
  EXPECT_TRUE(panel().contains("ohne Nachfrage")) << panel().toStdString();
  // Only the English file describes this one.
  ASSERT_TRUE(select("BankRedirect"));
  EXPECT_TRUE(panel().contains("through the hosts file")) << panel().toStdString();
  EXPECT_TRUE(panel().contains("Bedrohung: Hosts file hijacker")) << panel().toStdString();
  ASSERT_TRUE(window().translator().loadLanguage("English"));
}

TEST_F(ProductInfoPanelTest, OpensOnlyWebAddresses) {
  UrlRecorder recorder;
  const QStringList schemes{"http", "https", "javascript", "file", "ftp"};
  for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
  QTextBrowser& information = window().resultsPage().information();
  for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.example/x",
                              "http://www.funbar.example/", "HTTPS://b.example/"})
    emit information.anchorClicked(QUrl(QString::fromLatin1(address)));
  for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(recorder.opened.size(), 2u);
  EXPECT_EQ(recorder.opened[0], QUrl("http://www.funbar.example/"));
  EXPECT_EQ(recorder.opened[1].host(), "b.example");
}

}  // namespace
}  // namespace kv::test

#include "product_info_panel_test.moc"
