#pragma once
// The saved settings of a control on a window, as its holder keeps them: values by key, the letter
// case of a key not counting. A value written equal to its default is left out, and a key read that
// is not there gives the default, so a control's saved state holds only what differs.
#include <QString>
#include <QVariant>

#include <map>

namespace qz {

class PropertyBag {
public:
    QVariant Read(const QString& key, const QVariant& byDefault) const
    {
        auto at = values_.find(key.toLower());
        return at == values_.end() ? byDefault : at->second;
    }
    void Write(const QString& key, const QVariant& value, const QVariant& byDefault)
    {
        if (value == byDefault) values_.erase(key.toLower());
        else values_[key.toLower()] = value;
    }
    // A value the holder's design gives, whatever the default.
    PropertyBag& Set(const QString& key, const QVariant& value)
    {
        values_[key.toLower()] = value;
        return *this;
    }
    bool Contains(const QString& key) const { return values_.count(key.toLower()) != 0; }
    std::size_t size() const { return values_.size(); }

private:
    std::map<QString, QVariant> values_;
};

} // namespace qz
