export { TRAINING_SESSION_KEY, isTrainingMode, readTrainingSession, type TrainingSession } from "./session";
