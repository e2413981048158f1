// Slot: the video-guide button.
export { VideoGuideButton } from '../../help/VideoGuideButton';
