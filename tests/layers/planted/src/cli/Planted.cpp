// A command's file that goes around the core: the layering check must refuse it.
int plantedCount(FIELD4* field) {
    return f4int(field);
}
