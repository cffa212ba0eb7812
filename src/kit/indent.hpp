#pragma once
// An indented block with its vertical guide line: the toolkit's standard
// indent, and a 1-pixel line half an indent left of the block, from its top
// to 2 points above its bottom, in the style's window stroke colour (ImGui
// 1.86's Indent draws none). Main thread only, inside a toolkit window.

namespace velmora::kit {

class Kit;

class IndentGuide {
 public:
  explicit IndentGuide(const Kit& kit);
  ~IndentGuide();
  IndentGuide(const IndentGuide&) = delete;
  IndentGuide& operator=(const IndentGuide&) = delete;

 private:
  const Kit& kit_;
  float top_ = 0.0f;
};

}  // namespace velmora::kit
