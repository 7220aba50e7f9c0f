export { ApiError, apiFetch, apiJson, type ApiRequest } from "./client";
export { QueryKeys } from "./queryKeys";
export { currentAuthToken, onTokenRejected, setAuthToken, subscribeAuthToken, useAuthToken } from "./session";
export { isUpdateRequired, markUpdateRequired, onUpdateRequired } from "./updateRequired";
export { connectRealtime, onAppUpdateAvailable, onRealtimeNotice, parseRealtimeMessage, useRealtimeEvents, APP_UPDATE_EVENT } from "./realtime";
export { useUpdateRequiredFlag } from "./useUpdateRequiredFlag";
export { HEARTBEAT_INTERVAL_MS, HEARTBEAT_PATH, useTerminalHeartbeat } from "./heartbeat";
