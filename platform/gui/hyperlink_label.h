// THyperlinkLabel: a label that shows a caption and keeps a link address (URL) apart from it.
// While the address is not empty the caption looks like a link (blue, underlined, hand
// cursor) and a click emits Clicked; with OpensURL set (the default) the click also hands the
// address to the desktop. The caption is plain text, never markup.
#pragma once

#include <QLabel>

#include <string>

class THyperlinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit THyperlinkLabel(QWidget* parent = nullptr);

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption);
  const std::string& URL() const { return url_; }
  void SetURL(const std::string& url);
  bool OpensURL() const { return opens_url_; }
  void SetOpensURL(bool opens) { opens_url_ = opens; }

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateLook();

  std::string url_;
  bool opens_url_ = true;
};
