import { invoke } from "./invoke";

export function getName(): Promise<string> {
  return invoke<string>("app.name");
}

export function getVersion(): Promise<string> {
  return invoke<string>("app.version");
}

export function getIdentifier(): Promise<string> {
  return invoke<string>("app.identifier");
}

export function getFrameworkVersion(): Promise<string> {
  return invoke<string>("app.framework_version");
}

export function getBundleType(): Promise<string> {
  return invoke<string>("app.bundle_type");
}
