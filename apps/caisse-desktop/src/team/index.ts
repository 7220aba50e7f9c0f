export { RIGHTS, ViewerContext, hasPermission, useHasPermission, useViewer, viewerFromRecord, type Right, type Viewer } from "./viewer";
