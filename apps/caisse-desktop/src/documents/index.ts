export { saveDocument, safeFileName, DocumentNotShownError, type SaveOutcome } from "./saveDocument";
export { downloadDocument } from "./download";
export { openExternal } from "./external";
