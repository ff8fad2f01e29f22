// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>

#include "platform/message_port.h"

// In-memory message ports: send() delivers a message to the open port of that name, as the
// real port would, on the calling thread. A name can be made unavailable, as a name another
// process serves is; a second port under an open name is refused as well.
class FakeMessagePorts : public MessagePorts {
  public:
    std::unique_ptr<MessagePort> listen(const QString& name, MessageHandler handler) override {
        ++listens_;
        if (taken_.contains(name) || open_.contains(name)) return nullptr;
        open_.insert(name, std::move(handler));
        return std::make_unique<Port>(*this, name);
    }

    // Delivers one message; false when no port of that name is open.
    bool send(const QString& name, qint64 id, const QByteArray& data) {
        auto it = open_.find(name);
        if (it == open_.end()) return false;
        const MessageHandler handler = it.value();
        handler(id, data);
        return true;
    }

    bool isOpen(const QString& name) const { return open_.contains(name); }
    int openCount() const { return int(open_.size()); }
    int listens() const { return listens_; }
    void takeName(const QString& name) { taken_.insert(name); }

  private:
    class Port : public MessagePort {
      public:
        Port(FakeMessagePorts& owner, QString name) : owner_(owner), name_(std::move(name)) {}
        ~Port() override { owner_.open_.remove(name_); }

      private:
        FakeMessagePorts& owner_;
        QString name_;
    };

    QHash<QString, MessageHandler> open_;
    QSet<QString> taken_;
    int listens_ = 0;
};
