#pragma once
// The program's database session: the network control folder and the
// active switch the start-up sets.

#include <QString>

// Tables need no session state of their own (each table file is opened
// directly); the session keeps what the program sets so that it reads back.
class TSession {
public:
    QString NetFileDir() const { return netFileDir_; }
    void SetNetFileDir(const QString &folder) { netFileDir_ = folder; }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    void Open() { active_ = true; }
    void Close() { active_ = false; }

private:
    QString netFileDir_;
    bool active_ = false;
};

// The one session of the program.
TSession &Session();
