#pragma once

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace orvex {

// A thermometer with a real scale ScaleMin..ScaleMax (major steps of 20, minor
// steps of 4, labelled with the plain number), a column filled up to Value,
// two fixed peak markers (a yellow triangle at 70, an aqua one at 140) that
// nothing moves, and the unit of the scale beside the bulb. The value is drawn
// clamped to the scale; a marker off the scale is not drawn. Scale ends that
// are not finite numbers are ignored.
//
// The face keeps its top (about 54 px at 190 × 416) free for a name label and
// an Enable box, and its bottom (about 50 px) for a read-out.
//
// Everything but the column is drawn once into pixmaps for the widget's size
// and device pixel ratio and kept until the size, the scale, the unit, the
// stale state or the palette change; a new value repaints only the part of
// the tube between the old and the new top of the column.
class ThermoMeter : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double Value READ value WRITE setValue)
  Q_PROPERTY(double ScaleMin READ scaleMin WRITE setScaleMin)
  Q_PROPERTY(double ScaleMax READ scaleMax WRITE setScaleMax)
  Q_PROPERTY(QString Unit READ unit WRITE setUnit)
  // True while the value shown is stale: the gauge keeps it but is drawn greyed.
  Q_PROPERTY(bool Stale READ stale WRITE setStale)

 public:
  static constexpr double kMajorStep = 20.0;
  static constexpr double kMinorStep = 4.0;
  static constexpr double kFirstPeak = 70.0;
  static constexpr double kSecondPeak = 140.0;

  struct ScaleLabel {
    double value;
    QString text;
  };

  explicit ThermoMeter(QWidget* parent = nullptr);

  double value() const { return value_; }
  double scaleMin() const { return scaleMin_; }
  double scaleMax() const { return scaleMax_; }
  QString unit() const { return unit_; }

  bool stale() const { return stale_; }

  // Each setter repaints only when the value changes.
  void setStale(bool stale);
  void setValue(double value);
  void setScaleMin(double value);
  void setScaleMax(double value);
  void setUnit(const QString& unit);

  // The major steps from `scaleMin` up to `scaleMax`, each with its text in the
  // user's locale ("-20", "0", "20" …). When there would be more than
  // `maxCount`, only every n-th step is labelled so that at most that many are.
  static std::vector<ScaleLabel> ScaleLabels(double scaleMin, double scaleMax, int maxCount = 100);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Drops the drawn face so that the next paint draws it anew, and repaints.
  void redrawFace();
  // Draws the face and the bulb when they are missing or were drawn for another
  // size or pixel ratio.
  void ensureLayers();
  // The height in widget pixels of the column's top for `value`.
  double columnTop(double value) const;

  double value_ = 0.0;
  double scaleMin_ = -20.0;
  double scaleMax_ = 100.0;
  QString unit_;
  bool stale_ = false;

  QPixmap face_;  // face, glass tube, scale, markers and unit
  QPixmap bulb_;  // the filled bulb, drawn over the column's foot
  QPointF bulbOrigin_;
};

}  // namespace orvex
