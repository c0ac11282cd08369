// Small serialisable classes and a text-map serializer shared by the serialisation tests.
#pragma once

#include "serialisation/SystemSerialiser.h"

#include <map>
#include <string>
#include <vector>

namespace gorvik::test {

// Records what happens to the test objects, in order.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// A serialisable point with a name, two numbers and a flag.
class TTestPoint : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TTestPoint)
public:
    std::string Name;
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Visible = 0;
    bool Initialized = false;

    void Initialize() override {
        Initialized = true;
        Journal().push_back("Initialize " + std::string(ClassType()->ClassName));
    }
    void Finalize() override { Journal().push_back("Finalize " + std::string(ClassType()->ClassName)); }
    void WriteTo(TSerializer& s) override {
        s.WriteString("Name", Name);
        s.WriteInteger("X", X);
        s.WriteInteger("Y", Y);
        s.WriteBoolean("Visible", Visible);
    }
    void ReadFrom(TSerializer& s) override {
        s.ReadString("Name", Name);
        s.ReadInteger("X", X);
        s.ReadInteger("Y", Y);
        s.ReadBoolean("Visible", Visible);
    }

protected:
    TTestPoint() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TTestPoint, TSerializable);

// A descendant of the point.
class TTestLabelledPoint : public TTestPoint {
    GORVIK_SERIALIZABLE_CLASS(TTestLabelledPoint)
public:
    std::string Label;
    void WriteTo(TSerializer& s) override {
        TTestPoint::WriteTo(s);
        s.WriteString("Label", Label);
    }
    void ReadFrom(TSerializer& s) override {
        TTestPoint::ReadFrom(s);
        s.ReadString("Label", Label);
    }

protected:
    TTestLabelledPoint() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TTestLabelledPoint, TTestPoint);

// Unrelated to the point.
class TTestOther : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TTestOther)
protected:
    TTestOther() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TTestOther, TSerializable);

// A serializer that keeps named texts in a map, to see the typed operations' texts.
class TTextMapSerializer : public TSerializer {
    GORVIK_SERIALIZABLE_CLASS(TTextMapSerializer)
public:
    std::map<std::string, std::string, std::less<>> Texts;

    void ReadString(std::string_view name, std::string& text) override {
        const auto it = Texts.find(TagName(name));
        text = it == Texts.end() ? std::string() : it->second;
    }
    void WriteString(std::string_view name, std::string_view text) override {
        Texts[TagName(name)] = std::string(text);
    }

    static std::unique_ptr<TTextMapSerializer> Create() {
        return std::unique_ptr<TTextMapSerializer>(new TConstructed<TTextMapSerializer>());
    }

protected:
    TTextMapSerializer() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TTextMapSerializer, TSerializer);

template <class T> std::unique_ptr<T> Make() {
    return std::unique_ptr<T>(NewSerializable<T>());
}

} // namespace gorvik::test
