// The paragraphs of a document with the lists they belong to, for tests of bullets and
// numbering.
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Each paragraph as "text" or "text<style,level,list>", lists counted from 1 as they appear,
// with the paragraph's own left indent in pixels when it has one.
inline std::vector<std::string> ListLines(const QTextDocument& document) {
  std::vector<std::string> out;
  std::vector<const QTextList*> lists;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    std::string line = block.text().toStdString();
    if (const QTextList* list = block.textList()) {
      auto it = std::find(lists.begin(), lists.end(), list);
      if (it == lists.end()) it = lists.insert(lists.end(), list);
      line += "<" + std::to_string(-list->format().style()) + "," +
              std::to_string(list->format().indent()) + "," + std::to_string(it - lists.begin() + 1) + ">";
    }
    if (block.blockFormat().leftMargin() != 0)
      line += "[li=" + std::to_string(std::lround(block.blockFormat().leftMargin())) + "]";
    out.push_back(line);
  }
  return out;
}
