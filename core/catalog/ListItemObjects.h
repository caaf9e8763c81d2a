// List box items that own an attached object (a table or column description): the object
// lives exactly as long as its item, so clearing or refilling a list frees them all.
#pragma once

#include <QListWidget>
#include <QListWidgetItem>
#include <QString>

#include <memory>
#include <typeindex>

class TObjectListItem : public QListWidgetItem {
public:
    template <class T>
    TObjectListItem(const QString& text, std::unique_ptr<T> object)
        : QListWidgetItem(text), FType(typeid(T)), FObject(std::move(object))
    {
    }

    // The object when it is a T, else null.
    template <class T> T* Object() const
    {
        return FType == std::type_index(typeid(T)) ? static_cast<T*>(FObject.get()) : nullptr;
    }

private:
    std::type_index FType;
    std::shared_ptr<void> FObject; // type-erased, keeps the right deleter
};

// Appends an item with its object; a null object gives a plain item.
template <class T> QListWidgetItem* AddItemObject(QListWidget* list, const QString& text, std::unique_ptr<T> object)
{
    QListWidgetItem* item = object ? new TObjectListItem(text, std::move(object)) : new QListWidgetItem(text);
    list->addItem(item);
    return item;
}

// The object of item index (from 0) when it carries a T, else null (also outside the list).
template <class T> T* ItemObject(const QListWidget* list, int index)
{
    const auto* item = dynamic_cast<const TObjectListItem*>(list->item(index));
    return item ? item->Object<T>() : nullptr;
}
