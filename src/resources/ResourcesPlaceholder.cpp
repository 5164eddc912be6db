// The resources library holds only compiled resources; this keeps it a valid library.
