export { ApiError, apiFetch, apiJson, type ApiRequest } from "./client";
export { QueryKeys } from "./queryKeys";
export { currentAuthToken, setAuthToken, subscribeAuthToken, useAuthToken } from "./session";
export { isUpdateRequired, markUpdateRequired, onUpdateRequired } from "./updateRequired";
