// The elapsed-time label of the toolbar: counts while a statement runs on the worker.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimer>

class TTimerLabel : public QLabel {
    Q_OBJECT

public:
    explicit TTimerLabel(QWidget* parent = nullptr);

    void Start();
    void Stop();
    void Reset();
    bool Running() const { return FRunning; }

    // The time from the start to the stop (to now while running) as hours, minutes, seconds and
    // milliseconds, "00:00:01.005".
    QString ElapsedTime();
    // Shows the text as the caption.
    void SetElapsedTime(const QString& text);

    // The display timer; a new one replaces it (the label takes it over).
    QTimer* Timer() const { return FTimer; }
    void SetTimer(QTimer* timer);

    // "%s:%s:%s.%s" of a time span: each part below 10 gets a "0" in front and the
    // milliseconds always show three digits.
    static QString FormatElapsed(qint64 msecs);

private:
    void Tick();

    QPointer<QTimer> FTimer;
    QDateTime FStart, FStop;
    bool FRunning = false;
    QString FElapsedTime;
};
