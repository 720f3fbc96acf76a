/*
 * Fills Cadi's NB page with Mure's editor and key types: the base constructor runs first, then the
 * pages, built on the inherited stack(), are handed over by unique_ptr.
 */
#include "highlevel/ui/editors/NBPStateConfigControllerMure.h"

#include "features/NBPStateMure.h"
#include "highlevel/ui/editors/NBNodePages.h"
#include "highlevel/ui/editors/NBPStateEditorMure.h"
#include "highlevel/ui/editors/NBPStateKeysMure.h"

NBPStateConfigControllerMure::NBPStateConfigControllerMure(SystemAccessor* accessor,
                                                           NBPStateTable::NBPStateTableList* tables,
                                                           QWidget* parent)
    : NBPStateConfigControllerCadi(parent)
{
    setPages(std::make_unique<NBNodePages<NBPStateEditorMure, NBPStateKeysMure>>(accessor, tables, stack()));
}
