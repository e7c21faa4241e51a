#pragma once
// Scales sizes given at 100 % to a display percentage: v x p / 100, with the
// integer division truncating toward zero.

namespace orun {

class CPercentScaler {
 public:
  void SetPercent(int percent) { m_percent = percent; }
  int GetPercent() const { return m_percent; }
  int Scale(int value) const { return value * m_percent / 100; }

 private:
  int m_percent = 100;
};

}  // namespace orun
