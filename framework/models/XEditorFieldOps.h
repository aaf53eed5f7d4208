// XEditorFieldOps: the operations a text-entry dialog needs of its field, over an edition's
// text editor. Field is the editor class and View the edition's view; a field that is no
// editor is left alone. Each edition fills its dialog's table (XTextFieldOps) from it.
#pragma once

template <class Field, class View>
struct XEditorFieldOps {
    static Field* Of(View* view) { return dynamic_cast<Field*>(view); }
    // The field's text; an empty text when the field is no editor.
    static auto Text(View* view) {
        Field* field = Of(view);
        return field ? field->Text() : decltype(field->Text())();
    }
    // The field's text into out; out stays as it is when the field is no editor.
    template <class Out>
    static void ReadText(View* view, Out& out) {
        if (Field* field = Of(view)) out = field->Text();
    }
    // Replaces the field's text, as an undoable change.
    template <class Arg>
    static void SetText(View* view, Arg text) {
        if (Field* field = Of(view)) field->SetText(text, true);
    }
    static void SelectAll(View* view) {
        if (Field* field = Of(view)) field->SelectAll();
    }
};
